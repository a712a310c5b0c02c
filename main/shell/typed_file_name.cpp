/*
 * Completes a typed path: "a.b/run" with ".BMF" becomes "a.b/run.BMF", since only the last
 * component counts.
 */
#include "main/shell/typed_file_name.h"

namespace kx {

QString WithDefaultExtension(const QString& path, const QString& extension) {
    if (path.isEmpty()) return path;
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    if (name.indexOf('.', 1) > 0) return path;
    return path + extension;
}

}  // namespace kx
