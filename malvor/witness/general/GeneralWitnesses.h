#pragma once

class Malvor;

// Registers the general commands (system, help, operators, file names,
// output capture) with an interpreter.
void registerGeneralWitnesses(Malvor& malvor);
