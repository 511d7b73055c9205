#pragma once
// Settles the player mode: the one given, or the user's choice in the selection dialog
// (preselected with, and stored into, the "AppMode" setting).
int selectPlayerMode(int givenMode);
