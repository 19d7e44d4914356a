#pragma once

#include <QString>

class QSettings;

// The user's settings file (QSettings, INI form, organisation "Vantrel",
// application "kdx"). Sections: "Options" (the settings), "Install" and
// "DialogPreferences" (where dialogs were left). Everything runs on the window thread.

// The one settings object, opened on first use.
QSettings& Profile();

int GetProfileInt(const char* section, const char* key, int fallback);
void WriteProfileInt(const char* section, const char* key, int value);
// The text stored under the key, or the fallback when there is none.
QString GetProfileString(const char* section, const char* key, const QString& fallback);
void WriteProfileString(const char* section, const char* key, const QString& value);
// Removes a whole section.
void DeleteProfileSection(const char* section);

// Writes what is pending and closes the settings object; the next use reads the file anew.
void CloseProfile();

// Puts the settings file under `folder` (tests use a temporary one) and closes the
// open settings object.
void SetProfileFolder(const QString& folder);
