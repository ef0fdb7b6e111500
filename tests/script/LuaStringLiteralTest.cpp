// Data put into script text as a string literal stays a string: Lua reads back exactly the bytes
// it was made from, whatever quotes, backslashes and control characters they hold.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "script/LuaSystem.h"

namespace {

TEST(LuaStringLiteral, ReadsBackAsTheSameText) {
  const std::string texts[] = {"", "plain/path.savegame", "it's \"quoted\"", "back\\slash\\",
                               "line\nbreak\r\t", std::string("\x01" "7 digits after"),
                               "x'); os.exit(1); --", "\x7f\x1f end"};
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  for (const std::string& text : texts) {
    const std::string chunk = "return " + LuaStringLiteral(text.c_str());
    ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << chunk;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << chunk;
    size_t length = 0;
    const char* read = lua_tolstring(L, -1, &length);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read, length), text) << chunk;
    lua_pop(L, 1);
  }
  lua_close(L);
}

}  // namespace
