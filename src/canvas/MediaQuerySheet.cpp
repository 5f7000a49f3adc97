/*
 * Builds a sheet around one captioned combo box and passes its edits on as the sheet's own signal.
 * The box is put in the column before finish() is called, and connected after it.
 */
#include "MediaQuerySheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas {

MediaQuerySheet::MediaQuerySheet(bool isEdit, const QStringList &existingMediaQueries, QWidget *parent)
    : SheetDialog(QStringLiteral("mediaQuerySheet"), isEdit ? tr("Edit Media Query") : tr("Wrap in Media Query"),
                  tr("Apply"), parent)
{
    m_condition =
        sheet::captionedField(column(), tr("Enter the media query condition (e.g. (max-width: 768px))."), this, [&] {
            return new ComboBox(existingMediaQueries, QString(), tr("max-width: 768px"), this);
        });
    m_condition->setObjectName(QStringLiteral("conditionBox"));
    m_condition->setAccessibleName(tr("Media query condition"));
    // The line edit inside the box is a widget of its own, so the name is set on it as well.
    m_condition->lineEdit()->setAccessibleName(m_condition->accessibleName());

    finish(360);

    connect(m_condition, &ComboBox::textEdited, this, &MediaQuerySheet::textEdited);
}

void MediaQuerySheet::setText(const QString &text)
{
    m_condition->setBoundText(text);
}

} // namespace velorin::canvas
