#include "MediaQuerySheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas {

MediaQuerySheet::MediaQuerySheet(bool isEdit, const QStringList &existingMediaQueries, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mediaQuerySheet"));
    const QString title = isEdit ? tr("Edit Media Query") : tr("Wrap in Media Query");
    QVBoxLayout *layout = sheet::body(this, title);
    m_condition =
        sheet::captionedField(layout, tr("Enter the media query condition (e.g. (max-width: 768px))."), this, [&] {
            return new ComboBox(existingMediaQueries, QString(), tr("max-width: 768px"), this);
        });
    m_condition->setObjectName(QStringLiteral("conditionBox"));
    m_condition->setAccessibleName(tr("Media query condition"));
    m_condition->lineEdit()->setAccessibleName(m_condition->accessibleName());

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_apply = new QPushButton(tr("Apply"), this);
    layout->addLayout(sheet::buttonRow(m_cancel, m_apply));
    sheet::setUp(this, 360);

    connect(m_condition, &ComboBox::textEdited, this, &MediaQuerySheet::textEdited);
    connect(m_cancel, &QPushButton::clicked, this, &MediaQuerySheet::cancelRequested);
    connect(m_apply, &QPushButton::clicked, this, &MediaQuerySheet::commitRequested);
}

void MediaQuerySheet::setText(const QString &text)
{
    m_condition->setBoundText(text);
}

void MediaQuerySheet::reject()
{
    Q_EMIT cancelRequested();
}

} // namespace velorin::canvas
