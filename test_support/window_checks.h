// Test helpers for the window skeleton: a window of fixed size, and every gadget of a kGadgets table
// made where the table says.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/window_tables.h"

namespace kit_test {

// What is wrong with a window that should have this title and this size, unchangeable.
inline QStringList fixedWindowProblems(const QWidget& window, const QString& title, QSize size) {
    QStringList problems;
    if (window.windowTitle() != title) {
        problems << QStringLiteral("title '%1'").arg(window.windowTitle());
    }
    if (window.size() != size || window.minimumSize() != size || window.maximumSize() != size) {
        problems << QStringLiteral("size %1x%2").arg(window.width()).arg(window.height());
    }
    return problems;
}

// What is wrong with the gadgets made from `rows` (kit::GadgetRow, runs included) under `window`:
// each must be one widget of its name (kit::gadgetName), which is also its accessible name, of the
// class `classOf(row.kind)` names, at the table's place on its parent. `made`, when given, receives
// them in table order.
template <typename Rows, typename ClassOf>
QStringList gadgetProblems(const QWidget& window, const Rows& rows, ClassOf classOf,
                           QList<QWidget*>* made = nullptr) {
    QStringList problems;
    for (const auto& row : rows) {
        for (int index = 0; index < row.run.count; ++index) {
            const QString name = kit::gadgetName(row, index);
            const QList<QWidget*> found = window.findChildren<QWidget*>(name);
            if (found.size() != 1) {
                problems << QStringLiteral("%1 gadgets named %2").arg(found.size()).arg(name);
                continue;
            }
            QWidget* gadget = found.first();
            if (made != nullptr) {
                made->append(gadget);
            }
            if (gadget->accessibleName() != name) {
                problems << QStringLiteral("%1: accessible name '%2'").arg(name, gadget->accessibleName());
            }
            if (!gadget->inherits(classOf(row.kind))) {
                problems << QStringLiteral("%1: a %2")
                                .arg(name, QString::fromLatin1(gadget->metaObject()->className()));
            }
            if (gadget->geometry() != kit::gadgetGeometry(row, index)) {
                const QRect at = gadget->geometry();
                problems << QStringLiteral("%1: at %2,%3 %4x%5")
                                .arg(name)
                                .arg(at.x())
                                .arg(at.y())
                                .arg(at.width())
                                .arg(at.height());
            }
        }
    }
    return problems;
}

}  // namespace kit_test
