// What an export writer is asked to do.
#pragma once

enum class ExportMode { Open = 0, Close = 1, Record = 2 };
