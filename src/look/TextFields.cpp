#include "TextFields.h"

#include <QLineEdit>

#include <limits>

namespace velorin::look {

void holdWholeText(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

void selectWholeText(QLineEdit *field)
{
    field->setSelection(0, int(field->text().size()));
}

} // namespace velorin::look
