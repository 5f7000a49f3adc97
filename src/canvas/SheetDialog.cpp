/*
 * Builds the shared frame of a sheet in two steps: the constructor makes the titled column, and
 * finish() adds the buttons once the subclass has filled it. User actions leave as signals only.
 */
#include "SheetDialog.h"

#include "SheetParts.h"

#include "look/TextFields.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas {

SheetDialog::SheetDialog(const QString &name, const QString &title, const QString &primary, QWidget *parent)
    : QDialog(parent)
    , m_primaryText(primary)
{
    setObjectName(name);
    m_column = sheet::body(this, title);
}

void SheetDialog::finish(int width)
{
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_primary = new QPushButton(m_primaryText, this);
    m_column->addLayout(sheet::buttonRow(m_cancel, m_primary));
    sheet::setUp(this, width);
    connect(m_cancel, &QPushButton::clicked, this, &SheetDialog::cancelRequested);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // The default button's Return arrives here too: only texts that may
        // be committed commit.
        if (canCommit())
            Q_EMIT commitRequested();
    });
    // Runs inside the subclass's constructor and so reaches its canCommit(): the fields that one
    // reads must exist before finish() is called.
    updatePrimaryButton();
}

void SheetDialog::updatePrimaryButton()
{
    // Null until finish(), when fields may already report edits.
    if (m_primary)
        m_primary->setEnabled(canCommit());
}

void SheetDialog::tellRefused()
{
    QWidget *focus = QApplication::focusWidget();
    velorin::look::showRefusal(focus && isAncestorOf(focus) ? focus : this, velorin::look::structureRefusal());
}

void SheetDialog::reject()
{
    // QDialog::reject() is not called, so the sheet stays open until its presenter closes it.
    Q_EMIT cancelRequested();
}

} // namespace velorin::canvas
