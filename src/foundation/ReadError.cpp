#include "foundation/ReadError.h"

bool _read_error = false;
