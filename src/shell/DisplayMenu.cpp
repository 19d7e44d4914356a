#include "shell/DisplayMenu.h"

#include "shell/Application.h"
#include "shell/Settings.h"
#include "platform/KeyModifiers.h"

#include <QApplication>

namespace
{
const MenuEntry kMenu[] = {
    {"View", ID_VIEW_ZOOM_2D_25, "2D Extreme Zoom-Out View\t1"},
    {"View", ID_VIEW_ZOOM_2D_50, "2D Zoom-Out View\t2"},
    {"View", ID_VIEW_ZOOM_2D_100, "2D Normal View\t3"},
    {"View", ID_VIEW_ZOOM_3D_50, "3D Zoom-Out View\t4"},
    {"View", ID_VIEW_ZOOM_3D_100, "3D Normal View\t5"},
};
} // namespace

int DisplayMenu::OnCreate()
{
    if (MeleeMenu::OnCreate() == -1)
        return -1;
    const int forced = StartCommandLine().start_zoom;
    SetZoom(forced != -1 ? forced : OptionRegistry::GetInt("initial"));
    return 0;
}

bool DisplayMenu::OnCommand(int id)
{
    if (id >= ID_VIEW_ZOOM_2D_25 && id <= ID_VIEW_ZOOM_3D_100)
        SetZoom(id - ID_VIEW_ZOOM_2D_25);
    else if (id == ID_ZOOM_IN)
        ZoomIn();
    else if (id == ID_ZOOM_OUT)
        ZoomOut();
    else
        return MeleeMenu::OnCommand(id);
    return true;
}

void DisplayMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    MeleeMenu::MenuEntries(entries);
    entries.insert(entries.end(), std::begin(kMenu), std::end(kMenu));
}

void DisplayMenu::SetZoom(int level)
{
    update();
    const bool keep_centre = HeldModifiers().testFlag(Qt::AltModifier);
    View().ChangeZoom(level, keep_centre);
}

void DisplayMenu::ZoomIn()
{
    if (View().Zoom() < 4)
        SetZoom(View().Zoom() + 1);
}

void DisplayMenu::ZoomOut()
{
    if (View().Zoom() > 0)
        SetZoom(View().Zoom() - 1);
}

void DisplayMenu::OnMouseWheel(int delta)
{
    if (!OptionRegistry::GetBool("wheel"))
        return;
    if (delta > 0)
        ZoomIn();
    else if (delta < 0)
        ZoomOut();
}
