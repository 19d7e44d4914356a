#include "shell/MainWindow.h"

namespace
{
// The keys of the accelerator table. The zoom keys also come with Alt held, which
// keeps the hex in the middle of the view.
const KeyEntry kProgramAccel[] = {
    {Qt::Key_1, 0, ID_VIEW_ZOOM_2D_25},   {Qt::Key_2, 0, ID_VIEW_ZOOM_2D_50},   {Qt::Key_3, 0, ID_VIEW_ZOOM_2D_100},
    {Qt::Key_4, 0, ID_VIEW_ZOOM_3D_50},   {Qt::Key_5, 0, ID_VIEW_ZOOM_3D_100},  {Qt::Key_Equal, 0, ID_ZOOM_IN},
    {Qt::Key_Minus, 0, ID_ZOOM_OUT},
    {Qt::Key_1, Qt::AltModifier, ID_VIEW_ZOOM_2D_25}, {Qt::Key_2, Qt::AltModifier, ID_VIEW_ZOOM_2D_50},
    {Qt::Key_3, Qt::AltModifier, ID_VIEW_ZOOM_2D_100}, {Qt::Key_4, Qt::AltModifier, ID_VIEW_ZOOM_3D_50},
    {Qt::Key_5, Qt::AltModifier, ID_VIEW_ZOOM_3D_100}, {Qt::Key_Equal, Qt::AltModifier, ID_ZOOM_IN},
    {Qt::Key_Minus, Qt::AltModifier, ID_ZOOM_OUT},
};
} // namespace

int MainWindow::OnCreate()
{
    if (FileMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& entry : kProgramAccel)
        AddKey(entry);
    return 0;
}
