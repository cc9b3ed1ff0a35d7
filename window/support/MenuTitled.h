#pragma once
// A menu of the window's menu bar found by its title, for the parts of the
// window that add their commands to a menu another part made.
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace orvale {

inline QMenu* menuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    return nullptr;
}

} // namespace orvale
