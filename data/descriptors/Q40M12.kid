<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>96</DeviceIdentifier><DeviceFirmwareVersion>105</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Parameters needed to put the controller to work</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Input, set point and control in one page</Description><ExpandedName>Basic configuration</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_UNIT</Register><Register>HR_SP</Register><Register>HR_CTRL_MODE</Register><Register>HR_ACTION</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Input, control, outputs, alarm and Bluetooth LE</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Sensor type, decimal point and set point limits</Description><ExpandedName>Input</ExpandedName><UniqueIdentifier>SCR_INPUT</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_INPUT_DPPO</Register><Register>HR_UNIT</Register><Register>HR_SPLL</Register><Register>HR_SPHL</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Control mode and PID parameters</Description><ExpandedName>Control</ExpandedName><UniqueIdentifier>SCR_CONTROL</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_SP</Register><Register>HR_CTRL_MODE</Register><Register>HR_ACTION</Register><Register>HR_PB</Register><Register>HR_IR</Register><Register>HR_DT</Register><Register>HR_CT</Register><Register>HR_HYST</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>What each relay output does</Description><ExpandedName>Outputs</ExpandedName><UniqueIdentifier>SCR_OUTPUTS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_OUT1_FUNC</Register><Register>HR_OUT2_FUNC</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Function, set point and hysteresis of the alarm</Description><ExpandedName>Alarm</ExpandedName><UniqueIdentifier>SCR_ALARM</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ALM_FUNC</Register><Register>HR_ALM_SP</Register><Register>HR_ALM_HYST</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Address, radio power and idle disconnect of the link</Description><ExpandedName>Bluetooth LE</ExpandedName><UniqueIdentifier>SCR_BLUETOOTH</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ADDR</Register><Register>HR_BLE_POWER</Register><Register>HR_BLE_TIMEOUT</Register><Register>HR_KEY_LOCK</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Device data</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><HideMnemonic>true</HideMnemonic><Description>Identification and password</Description><ExpandedName>Device information</ExpandedName><UniqueIdentifier>SCR_INFO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_SERIAL</Register><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_HW_VERSION</Register><Register>HR_PASSWORD</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order><Category>CAT_BASIC</Category><Category>CAT_RESOURCES</Category><Category>CAT_CYCLES</Category></Order>
  <Monitoring>
    <RefreshInterval>1000</RefreshInterval>
    <RegisterDecimalPlaces>HR_INPUT_DPPO</RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><Register>HR_ERROR</Register><Register>HR_ALM_STATUS</Register></Registers></DiagnosticInfo>
    <Chart><Registers><Register>HR_PV</Register><Register>HR_SP</Register><Register>HR_MV</Register></Registers><Units><Unit>HR_UNIT</Unit><Unit>HR_UNIT</Unit><Unit>%</Unit></Units></Chart>
    <ListStatus><Lamp><Name>Alarm</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_ALM_STATUS</Register></Registers></Lamp></ListStatus>
    <ListAdvancedStatus><Lamp><Name>Outputs</Name><Representation>2</Representation><LedColor>1</LedColor><Registers><Register>HR_OUT_STATUS</Register></Registers></Lamp></ListAdvancedStatus>
  </Monitoring>
  <PAS></PAS>
  <DiagInfo>
    <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_CTRL_MODE</Register><Register>HR_OUT1_FUNC</Register><Register>HR_OUT2_FUNC</Register><Register>HR_BLE_POWER</Register></Registers>
  </DiagInfo>
</Interface>
