// Score overlay script.
