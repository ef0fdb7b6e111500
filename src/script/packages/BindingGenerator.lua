-- Hooks run by the binding generator before it reads a package (its -L option): the script names
-- the engine's scripts use where the generator's own differ.

-- Operators answer to operator_add and its siblings; the arithmetic and comparison events of
-- instances reach them through the generator's dotted names, registered beside them.
local kOperatorNames = {
  ['.add'] = 'operator_add', ['.sub'] = 'operator_sub', ['.mul'] = 'operator_mul',
  ['.div'] = 'operator_div', ['.lt'] = 'operator_lt', ['.le'] = 'operator_le',
  ['.eq'] = 'operator_eq', ['.geti'] = 'operator_get', ['.seti'] = 'operator_set',
}
local kEventNames = {}
for event, name in pairs(kOperatorNames) do kEventNames[name] = event end

local makeOperator = _Operator
function _Operator(t)
  t.lname = kOperatorNames[t.lname] or t.lname
  return makeOperator(t)
end

-- Every class read, by name, to follow a class's bases.
local kClasses = {}
local makeClass = _Class
function _Class(t)
  local c = makeClass(t)
  kClasses[c.name] = c
  return c
end

-- Whether the class is the named one or derives from it.
local function DerivesFrom(name, root)
  local steps = 0
  while name and name ~= '' and steps < 64 do
    if name == root then
      return true
    end
    local c = kClasses[name]
    name = c and c.base
    steps = steps + 1
  end
  return false
end

-- The interface classes scripts make only with "new": their "instance" is their base's.
local kWithoutInstance = {
  CLEUserInterfaceBioRadar = true,
  CLEUserInterfaceDialogPlayer = true,
  CLEUserInterfaceCharacterWindow = true,
  CLEUserInterfaceHWMapWindow = true,
}

-- A constructor registers "new" (the script frees the object) and "instance" (the collector
-- does, through the clone registry), where the generator's own name is "new_local".
function classFunction:register(pre)
  if not self:check_public_access() then
    return
  end
  if self.name == 'new' and self.parent.flags.pure_virtual then
    return
  end
  output(pre .. 'tolua_function(tolua_S,"' .. self.lname .. '",' .. self.cname .. ');')
  local event = kEventNames[self.lname]
  if event then
    output(pre .. 'tolua_function(tolua_S,"' .. event .. '",' .. self.cname .. ');')
  end
  if self.name == 'new' and not kWithoutInstance[self.parent.name] then
    output(pre .. 'tolua_function(tolua_S,"instance",' .. self.cname .. '_local);')
    output(pre .. 'tolua_function(tolua_S,".call",' .. self.cname .. '_local);')
  end
end

-- Seconds that become ticks only through the script's own conversion: a number to scripts.
_basic['sScriptSeconds'] = 'number'

-- A member written outside its class (tolua_outside) reports a null self under the engine
-- operation's own name, not the helper's: "operator-" for operator_sub, else its script name.
local kEngineOperators = {
  operator_add = 'operator+', operator_sub = 'operator-', operator_mul = 'operator*',
  operator_div = 'operator/', operator_lt = 'operator<', operator_le = 'operator<=',
  operator_eq = 'operator==', operator_get = 'operator[]', operator_set = 'operator&[]',
}
-- Members whose errors have always named the engine operation they reach, not the script name.
local kSelfTexts = {
  ['CBaseObject.Get2ndObjectPositionV'] = 'Get2ndObjectPosition',
  ['CBaseObject.TeleportV'] = 'Teleport',
  ['CBaseObject.GetPosition'] = 'GetPositionByReference',
  ['CBaseObject.GetRotation'] = 'GetRotationByReference',
  ['CBaseObject.LocalToGlobalCoordinatesV'] = 'LocalToGlobalCoordinates',
  ['CBaseObject.LocalToGlobalCoordinates'] = 'LocalToGlobalCoordinatesByReference',
  ['CBaseObject.LocalToGlobalCoordinates3'] = 'LocalToGlobalCoordinates3ByReference',
  ['CBaseObject.GetGlobalCenter3'] = 'GetGlobalCenter',
  ['CBaseObject.LocalToGlobalMatrixM'] = 'LocalToGlobalMatrix',
  ['CBaseObject.GenerateNoiseV'] = 'GenerateNoise',
  ['CBaseCharacterObject.GetTileBoxV'] = 'GetTileBox',
  ['CBaseCharacterObject.GetTileFormV'] = 'GetTileForm',
  ['CTestBoxObject.IsInsideV'] = 'IsInside',
  ['CLightObject.FadeV'] = 'Fade',
}
local supcode = classFunction.supcode

-- Writes the function's wrapper with each text the generator outputs passed through rewrite.
local function SupcodeRewritten(self, local_constructor, rewrite)
  local plain = output
  -- The generator's Lua passes extra arguments in the table arg.
  output = function(first, ...)
    if type(first) == 'string' then
      first = rewrite(first)
    end
    return plain(first, unpack(arg))
  end
  supcode(self, local_constructor)
  output = plain
end

-- Runs write with each line the generator outputs passed through rewrite, which answers the line
-- to write. The wrappers are written in pieces (a type name apart): each line is taken whole, and
-- one rewrite leaves unchanged goes out as it came.
local function WithLinesRewritten(rewrite, write)
  local plain = output
  output = function(...)
    local line = table.concat(arg, '')
    local changed = rewrite(line)
    if changed ~= line then
      return plain(changed)
    end
    return plain(unpack(arg))
  end
  write()
  output = plain
end

local function WriteSupcode(self, local_constructor)
  -- A script element made by "new" goes out under its tag, the script class it was given (by its
  -- constructor, so far); "instance" hands it out under the class, as the clone registry has it.
  if self.name == 'new' and DerivesFrom(self.parent.name, 'CLuaElement') then
    local class = self.parent.name
    local inInstance = false
    WithLinesRewritten(function(line)
      if string.find(line, '^%s*static int') then
        inInstance = string.find(line, '_local%(lua_State') ~= nil
      end
      -- The class table at argument 1 is not checked: a derived class's table reaches it too.
      local changed = string.gsub(line, 'tolua_isusertable%(tolua_S,1,[^)]*%)', '1')
      -- An integer argument (an easing, a category) is truncated within the int range.
      changed = string.gsub(changed, '%(%(int%)%s*tolua_tonumber%(([^)]*)%)%)',
                            'ScriptTruncatedInt(tolua_tonumber(%1))')
      if not inInstance then
        changed = string.gsub(changed, 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,"[%w_]+"%)',
                              'PushScriptElement(tolua_S,tolua_ret)')
      else
        changed = string.gsub(changed, "in function 'new'", "in function 'instance'")
        -- A picture kept by the collector may start without its file.
        if class == 'CLEUserInterfacePicture' then
          changed = string.gsub(changed, 'tolua_isstring%(tolua_S,2,0,', 'tolua_isstring(tolua_S,2,1,')
        end
      end
      return changed
    end, function()
      supcode(self, local_constructor)
    end)
    return
  end
  if self.lname == 'instance' and string.find(self.mod or '', 'static') then
    return SupcodeRewritten(self, local_constructor, function(text)
      return (string.gsub(text, 'tolua_isusertable%(tolua_S,1,[^)]*%)', '1'))
    end)
  end
  if not string.find(self.mod or '', 'tolua_outside') then
    return supcode(self, local_constructor)
  end
  local owner = self.parent and self.parent.name or ''
  local shown = kSelfTexts[owner .. '.' .. self.lname] or kEngineOperators[self.lname] or self.lname
  SupcodeRewritten(self, local_constructor, function(text)
    return (string.gsub(text, "in function '" .. self.name .. "'", "in function '" .. shown .. "'"))
  end)
end

-- A constant of a package is registered with the value its "#define" line gives, so the numbers
-- live in the package alone rather than in a C++ header beside it.
local makeDefine = Define
function Define(n)
  local d = makeDefine(n)
  local _, _, value = string.find(_curr_code or '', '^%s*#define%s+[%w_]+%s+([^%s]+)')
  d.value = value
  return d
end
function classDefine:register(pre)
  if not self:check_public_access() then
    return
  end
  pre = pre or ''
  output(pre .. 'tolua_constant(tolua_S,"' .. self.lname .. '",' .. (self.value or self.name) .. ');')
end

-- The members of interface objects (classes deriving from CLuaElement): a field or a reference
-- they hand out is a view that goes with the object, an interface object they answer goes out
-- under its tag, and an integer argument is truncated toward zero within the int range.
local function InterfaceRewrite(line)
  line = string.gsub(line, 'tolua_pushusertype%(tolua_S,%(void%*%)(&[^,]+),"([^"]+)"%)',
                     'PushInterfaceView(tolua_S,(void*)%1,"%2",self)')
  line = string.gsub(line, 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,"([%w_]+)"%)',
                     function(type)
                       if DerivesFrom(type, 'CLuaElement') then
                         return 'PushScriptElement(tolua_S,tolua_ret)'
                       end
                     end)
  line = string.gsub(line, '%(%(int%)%s*tolua_tonumber%(([^)]*)%)%)',
                     'ScriptTruncatedInt(tolua_tonumber(%1))')
  return line
end

local function WithInterfaceRewrite(self, write)
  local class = self.parent and self.parent.name
  if self.name == 'new' or not class or not DerivesFrom(class, 'CLuaElement') then
    return write()
  end
  WithLinesRewritten(InterfaceRewrite, write)
end

-- A method's wrapper takes its self once: the type test keeps the script value it passed
-- (tolua_self, declared first in every member's wrapper), the self pointer is read from it and
-- results are pushed as that self's, so the common path asks the stack and the object's life
-- once each. The arity and argument tests stay as the generator writes them. An interface
-- object's lines are rewritten first, so its views and elements keep their own pushes.
function classFunction:supcode(local_constructor)
  local opened = false
  WithLinesRewritten(function(line)
    if string.find(line, '^%s*static int') then
      opened = true
    elseif opened and string.find(line, '^%s*{%s*$') then
      opened = false
      return '{\n [[maybe_unused]] const sScriptValue* tolua_self = nullptr;'
    end
    local changed = string.gsub(line, 'tolua_isusertype%(tolua_S,1,("[^"]*"),0,&tolua_err%)',
                                'ScriptIsSelfAt(tolua_S,%1,&tolua_err,&tolua_self)')
    changed = string.gsub(changed, 'tolua_tousertype%(tolua_S,1,0%)', 'ScriptSelf(tolua_S,tolua_self)')
    return (string.gsub(changed, 'tolua_pushusertype%(tolua_S,', 'ScriptPushOfSelf(tolua_S,tolua_self,'))
  end, function()
    WithInterfaceRewrite(self, function()
      WriteSupcode(self, local_constructor)
    end)
  end)
end

local variableSupcode = classVariable.supcode
function classVariable:supcode()
  return WithInterfaceRewrite(self, function()
    return variableSupcode(self)
  end)
end
