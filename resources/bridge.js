// Karaoke page bridge.
