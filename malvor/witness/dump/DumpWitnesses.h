#pragma once

class Malvor;

// Registers the scene text dump, the test commands and the token dumps.
void registerDumpWitnesses(Malvor& malvor);
