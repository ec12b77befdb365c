// The per-line termination table (DV_TPT) and transfer list (DX_IOTT) that every play,
// record, tone and digit operation builds in the line's record before it starts.
//
// Both arrays live in the record and only grow: the table by 16 entries, the list by
// 10, copying the old entries. Entries are consecutive (no links); the last one is
// marked as such and the one before it as "more follow".
#pragma once

#include <string>

#include "dxxxlib.h"

namespace dialogic {

// Clears the table and adds the start every operation shares: the loop-current-drop
// entry and one entry per disconnect tone (ids 191..199) of the tone list.
void StartTermTable(int line);
// Appends one entry; false when the table cannot grow (error box 30002 shown).
bool AddTermEntry(int line, unsigned short termno, unsigned short length, unsigned short flags,
                  unsigned short data);
// The per-operation entries.
void AddDigitMaskEntry(int line, int stopSelect, const char* stopTones);
void AddMaxSilenceEntry(int line, int seconds);
void AddMaxTimeEntry(int line, int seconds);
void AddMaxDigitsEntry(int line, int digits);
DV_TPT* TermTable(int line);
int TermTableCount(int line);

// Clears the transfer list.
void ClearTransferList(int line);
// Appends one file entry; false when the list cannot grow (error box 30002 shown).
bool AddTransferEntry(int line, int handle, long offset, long length);
DX_IOTT* TransferList(int line);
int TransferListCount(int line);

// The log lines of the list and the table ("pIOTT[%d] = ...", "pTPT[%d] = ...").
std::string DescribeTransferList(int line);
std::string DescribeTermTable(int line);

}  // namespace dialogic
