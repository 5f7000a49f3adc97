#pragma once

#include "SheetDialog.h"

namespace velorin::canvas {

class ComboBox;

// The sheet in which the media condition around a ruleset is typed: the
// canvas opens it for a card, the property panel for the ruleset it shows.
// It checks nothing: the presenter fills the text in through setText(),
// follows textEdited(), and on commitRequested() trims, normalizes and
// applies it (blank removes the condition). "Apply" is always enabled.
class MediaQuerySheet : public SheetDialog
{
    Q_OBJECT

public:
    // isEdit: the ruleset has a non-empty condition already (it only
    // chooses the title). existingMediaQueries: the box's choices.
    MediaQuerySheet(bool isEdit, const QStringList &existingMediaQueries, QWidget *parent = nullptr);

    void setText(const QString &text);

    ComboBox *conditionBox() const { return m_condition; }
    QPushButton *applyButton() const { return primaryButton(); }

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    ComboBox *m_condition = nullptr; // owned (child)
};

} // namespace velorin::canvas
