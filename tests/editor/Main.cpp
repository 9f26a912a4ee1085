#include "PanelProbe.h"

// One JUCE GUI environment for every test of the program.
static const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new velvet::testing::GuiEnvironment);
