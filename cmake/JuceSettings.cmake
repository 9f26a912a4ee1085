# The JUCE configuration the product's code is built with, in one place: the
# plug-in's shared code and the programs that compile the analysis on their own
# (the ThreadSanitizer test) link velvet_juce_settings. Changing any of these
# recompiles every JUCE module.
add_library(velvet_juce_settings INTERFACE)
target_compile_definitions(velvet_juce_settings INTERFACE
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

if(WIN32)
  # JUCE 7.0.5 has no DirectWrite with MinGW; text goes through its own renderer.
  target_compile_definitions(velvet_juce_settings INTERFACE JUCE_USE_DIRECTWRITE=0)
endif()
