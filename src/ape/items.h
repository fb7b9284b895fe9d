// items.h - the names of the APEv2 items players show, for the reader and the writer
#pragma once

// The field an item's key of n bytes names (compared without case), or -1.
int apefieldof(const char *key, int n);

// The key a new item of field k gets ("Title", "Album Artist"), or NULL.
const char *apekeyof(int k);
