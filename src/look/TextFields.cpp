#include "TextFields.h"

#include <QLineEdit>

#include <limits>

namespace velorin::look {

void holdWholeText(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace velorin::look
