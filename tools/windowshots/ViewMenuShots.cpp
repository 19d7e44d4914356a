// The View menu's dialogs over the demo battle: the jump dialog with its overview,
// the parameter data report, the find dialog with the results of a search and the
// organisation dialog.
#include "ViewMenuShots.h"

#include "panels/JumpDialog.h"
#include "panels/OrgTree.h"
#include "panels/ParameterDialog.h"
#include "shell/FindDialog.h"
#include "shell/MainWindow.h"
#include "shell/OrgDialog.h"

#include <QLineEdit>
#include <QTreeWidget>

void ViewMenuScenes(MainWindow& window, const std::function<void(const QString&, QRect)>& shot)
{
    const QRect frame = window.frameGeometry();
    auto around = [&frame](const QWidget& dialog) { return frame.united(dialog.frameGeometry()); };

    JumpDialog jump(&window, window.View());
    jump.show();
    shot("jump-dialog.png", around(jump));
    jump.reject();

    window.OnParameterData();
    if (ParameterDialog* report = window.Parameters()) {
        shot("parameter-data.png", around(*report));
        report->hide();
    }

    FindDialog find("FindDialog", &window, window.Engine());
    find.show();
    find.Field()->setText("Brigade");
    find.OnSearch();
    shot("find-dialog.png", around(find));
    find.reject();

    if (OrgDialog* organisations = window.Organizations()) {
        organisations->show();
        QTreeWidget& tree = organisations->Tree();
        tree.expandAll();
        shot("organization-dialog.png", around(*organisations));
        organisations->reject();
    }
}
