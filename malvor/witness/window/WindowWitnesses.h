#pragma once

class Malvor;

// Registers the window commands ("ViewHTML", "TreeView", "MessageBox",
// "FileSelector"), after the other commands; only where windows can open.
void registerWindowWitnesses(Malvor& malvor);
