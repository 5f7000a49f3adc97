#pragma once

#include "pickers/NumberField.h"

#include <QLineEdit>
#include <QTest>

namespace velorin::test {

// Replaces the field's text as the user would: focus, select all, delete,
// type.
inline void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Commits text into a number field as the user would: retype, then Return.
inline void commitInto(pickers::NumberField *field, const QString &text)
{
    retype(field->lineEdit(), text);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
}

} // namespace velorin::test
