#pragma once
// The math library's one error path: a numeric code looked up in a table of messages. A known code
// writes its message and a newline to the standard error stream and ends the process with exit code 1;
// an unknown code does nothing.

enum : int {
    kMathErrorDivideByZero = 0,
};

void MathError(int code);
