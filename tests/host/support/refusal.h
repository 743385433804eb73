#pragma once
// What the host says when it refuses input: the message of the CHostError an
// action throws, which must be of the invalid-input kind. An action that
// throws nothing fails the test and gives an empty message.

#include <functional>
#include <string>

std::string RefusalOf(const std::function<void()>& action);
