// Test helpers for drops: a drag from another program, with the actions it offers, and
// text/uri-list data holding names that are not UTF-8.
#pragma once

#include <initializer_list>
#include <string>

#include <QApplication>
#include <QByteArray>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace kit_test {

// The text/uri-list bytes a file manager sends for these paths (raw bytes, percent-encoded).
inline QByteArray uriListOf(std::initializer_list<std::string> paths) {
    QByteArray list;
    for (const std::string& path : paths) {
        list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
    }
    return list;
}

// What a drag from another program may offer, and whether a target that takes drops as copies only
// takes it: a move is refused unless a copy is offered too.
struct DropOffer {
    const char* name;
    Qt::DropActions actions;
    Qt::KeyboardModifiers keys;
    bool taken;
};
inline const DropOffer kDropOffers[] = {
    {"copy", Qt::CopyAction, Qt::NoModifier, true},
    {"copy or move, Shift held (a proposed move)", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
    {"copy, move or link", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, true},
    {"move only", Qt::MoveAction, Qt::NoModifier, false},
    {"move or link, Shift held", Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, false},
};

struct DropOutcome {
    bool entered = false;                      // the enter and move events were accepted
    bool dropped = false;                      // the drop was accepted
    Qt::DropAction action = Qt::IgnoreAction;  // what the source is told to do with its data
};

// Sends enter, move and drop at `at` as a drag from another program that offers `offered`, with
// the keys held during the drag: Shift makes the proposed action a move, as in a file manager.
inline DropOutcome sendDrop(QWidget* target, QPoint at, const QMimeData& mime, Qt::DropActions offered,
                            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    DropOutcome outcome;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, keys);
    if (enter.isAccepted()) {
        QApplication::sendEvent(target, &move);
    }
    outcome.entered = enter.isAccepted() && move.isAccepted();
    if (!outcome.entered) {
        return outcome;
    }
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

}  // namespace kit_test
