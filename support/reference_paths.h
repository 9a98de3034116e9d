// The reference build: compiled with VOSH_REFERENCE_PATHS, the task draws every shape record, layer
// composite, layer blur and backdrop filter through its plain per-pixel path instead of its fast
// path. A test renderer built so lets whole streams be compared between the two; the programs are
// built without it.
#pragma once

#ifdef VOSH_REFERENCE_PATHS
constexpr bool reference_paths = true;
#else
constexpr bool reference_paths = false;
#endif
