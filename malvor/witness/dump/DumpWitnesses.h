#pragma once

class Malvor;

// Registers the scene text dump and the test commands.
void registerDumpWitnesses(Malvor& malvor);
