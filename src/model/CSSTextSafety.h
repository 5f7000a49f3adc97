#pragma once

#include <QStringView>

namespace velorin::model {

// Whether text, written into a stylesheet as a declaration name or value, a
// selector or a media condition, would change the structure the file reads
// back with: it holds a "{", "}" or ";" outside strings, comments and
// parentheses, or it leaves a comment, a string or a backslash escape open,
// which would swallow what the writer puts after it. Texts typed by the user
// are checked with this before they are committed to the model.
bool changesStructureWhenWritten(QStringView text);

} // namespace velorin::model
