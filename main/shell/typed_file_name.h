// The file name a save dialog hands back, completed as desktop programs do: a name typed
// without an extension gets the one of the file type saved, so the Open dialog's filter
// lists the file.
#pragma once

#include <QString>

namespace kx {

// `path` with `extension` (".BMF") appended when its file name has no extension: no dot
// after the name's first character. A name with any extension keeps it; a name ending
// in a dot is kept as typed (the dot asks for no extension); a leading dot marks a
// hidden file, not an extension. An empty path stays empty.
QString WithDefaultExtension(const QString& path, const QString& extension);

}  // namespace kx
