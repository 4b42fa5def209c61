// The program's icon for the window's caption and the task bar.
#pragma once

#include <QIcon>

namespace zentrax::editor {

// The cartridge with its speed gauge of packaging/zentrax-editor.svg, from the program's own
// resources; read only when the platform first asks for the picture.
QIcon programIcon();

}  // namespace zentrax::editor
