// The output field's text as the bytes the editor holds, for the tests that drive the window.
#pragma once

#include <QByteArray>
#include <Qsci/qsciscintilla.h>

#include "generator_window.h"

// With its length: a zero byte in the text would end a C string.
inline QByteArray outputText(const lumbrek::GeneratorWindow& window) {
    QsciScintilla* output = window.outputField();
    const auto length = output->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray text(static_cast<qsizetype>(length) + 1, Qt::Uninitialized);
    output->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length) + 1,
                          text.data());
    text.resize(static_cast<qsizetype>(length));
    return text;
}
