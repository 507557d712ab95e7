#pragma once

class Malvor;

// The script command areas that the demo's Scrivance plug-ins and its
// texture conversion use on top of the framework's own: scenes and images.
void addDemoCommandAreas(Malvor& malvor);
// Makes the framework's interpreter factory add them, for a program that
// runs the demo's renderer without the demo's application (whose
// interpreters carry every command area already).
void installDemoInterpreterFactory();
