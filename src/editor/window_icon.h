// The program's icon for the window's caption and the task bar: the cartridge with its speed
// gauge of packaging/zentrax-editor.svg, painted rather than read, so that no image plugin is
// loaded at start.
#pragma once

#include <QIcon>

namespace zentrax::editor {

QIcon programIcon();

}  // namespace zentrax::editor
