// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QComboBox;

namespace brelk {

// Makes an item selected in the box's list, open or not, the box's choice, and closes the list.
// A screen reader picks an item that way (the list's selection, the item's own action); Qt's box
// takes an item only from a click or a key on the open list. Call it once the box's model is
// set: a new model brings a new selection to watch.
void chooseBySelectionInList(QComboBox* box);

} // namespace brelk
