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
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(sheet::title(title, this));

    auto *group = new QVBoxLayout;
    group->setSpacing(6);
    QLabel *caption = sheet::caption(tr("Enter the media query condition (e.g. (max-width: 768px))."), this);
    group->addWidget(caption);
    m_condition = new ComboBox(existingMediaQueries, QString(), tr("max-width: 768px"), this);
    m_condition->setObjectName(QStringLiteral("conditionBox"));
    sheet::labelField(caption, m_condition);
    m_condition->setAccessibleName(tr("Media query condition"));
    m_condition->lineEdit()->setAccessibleName(m_condition->accessibleName());
    group->addWidget(m_condition);
    layout->addLayout(group);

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
