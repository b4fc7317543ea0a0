#pragma once

// The step of the next key, shared with the store key of programming mode:
// AdvanceSub = ActiveSubM + 1 on ActivePage, or submaster 1 of the next page
// (page 24 wraps to 1), selected with the page key; then that submaster's key.

class Lumivor;

void stepToNextSubmaster(Lumivor& w);
