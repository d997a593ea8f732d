/* Resource identifiers shared by the C++ code and talvo.rc.
   Plain macros only: windres reads this file too. */
#ifndef TALVORA_RESOURCE_IDS_H
#define TALVORA_RESOURCE_IDS_H

/* The lowest icon id becomes the executable's icon in Explorer. */
#define IDI_PANEL   101
#define IDI_OPTIONS 102
#define IDI_ABOUT   103

#endif
