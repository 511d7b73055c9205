/*
 * Holds the editor's version as one compile-time string.
 */
#pragma once
constexpr const char* EditorVersion = "1.13.1.0";
