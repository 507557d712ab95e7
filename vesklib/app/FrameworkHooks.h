#pragma once

// Installs what the libraries below the framework call up through: the core
// library's debug output (the output trapper, also Qt's message handler), its
// message and Yes/No boxes (QMessageBox), and the busy-state listener that
// shows the wait cursor. The application calls it once, after creating the
// Qt application; later calls do nothing.
void installFrameworkHooks();
