// The program's icon for the window's caption and the task bar.
#pragma once

#include <QIcon>

namespace zentrax::editor {

// The cartridge with its speed gauge of packaging/zentrax-editor.svg, as pixels held in the
// program itself.
QIcon programIcon();

}  // namespace zentrax::editor
