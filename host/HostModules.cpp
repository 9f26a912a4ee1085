// The host library holds only JUCE's modules; this file gives the archive a
// translation unit of its own.
namespace velvet::host { int hostLibraryAnchor = 0; }
