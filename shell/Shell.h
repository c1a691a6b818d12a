#pragma once

#include "app/Program.h"

// The small DOS shell: runs typed lines until EXIT.
void ShellToDos(Program& program);
