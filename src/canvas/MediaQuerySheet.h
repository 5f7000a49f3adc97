#pragma once

#include <QDialog>

class QPushButton;

namespace velorin::canvas {

class ComboBox;

// The sheet in which the media condition around a ruleset is typed: the
// canvas opens it for a card, the property panel for the ruleset it shows.
// It owns no model data and checks nothing: the presenter fills the text in
// through setText(), follows textEdited(), and on commitRequested() trims,
// normalizes and applies it (blank removes the condition). "Apply" is
// always enabled; Escape and "Cancel" cancel; the sheet never closes itself.
class MediaQuerySheet : public QDialog
{
    Q_OBJECT

public:
    // isEdit: the ruleset has a non-empty condition already (it only
    // chooses the title). existingMediaQueries: the box's choices.
    MediaQuerySheet(bool isEdit, const QStringList &existingMediaQueries, QWidget *parent = nullptr);

    void setText(const QString &text);

    ComboBox *conditionBox() const { return m_condition; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void commitRequested();
    void cancelRequested();

public Q_SLOTS:
    void reject() override;

private:
    ComboBox *m_condition = nullptr; // owned (children), as are the rest
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace velorin::canvas
