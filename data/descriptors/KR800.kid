<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>800</DeviceIdentifier><DeviceFirmwareVersion>130</DeviceFirmwareVersion><DeviceHardwareVersion>2</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Address and watchdog</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Bus address and communication watchdog</Description><ExpandedName>Basic configuration</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ADDR</Register><Register>HR_BAUD</Register><Register>HR_PARITY</Register><Register>HR_COMM_TIMEOUT</Register><Register>HR_SAFE_STATE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Local inputs and outputs</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>The two inputs and two outputs of the head</Description><ExpandedName>Local I/O</ExpandedName><UniqueIdentifier>SCR_LOCAL_IO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_CH0_TYPE</Register><Register>HR_CH1_TYPE</Register><Register>HR_CH2_FUNC</Register><Register>HR_CH3_FUNC</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>RS485 settings and watchdog</Description><ExpandedName>Communication</ExpandedName><UniqueIdentifier>SCR_COMM</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ADDR</Register><Register>HR_BAUD</Register><Register>HR_PARITY</Register><Register>HR_COMM_TIMEOUT</Register><Register>HR_SAFE_STATE</Register><Register>HR_SCAN_TIME</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Rack and device data</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Modules reported in each slot</Description><ExpandedName>Rack</ExpandedName><UniqueIdentifier>SCR_RACK</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_MODULE_COUNT</Register><Register>HR_ID_EXT_MOD_1</Register><Register>HR_FW_VERSION_EXT_MOD_1</Register><Register>HR_ID_EXT_MOD_2</Register><Register>HR_FW_VERSION_EXT_MOD_2</Register><Register>HR_ID_EXT_MOD_3</Register><Register>HR_FW_VERSION_EXT_MOD_3</Register><Register>HR_ID_EXT_MOD_4</Register><Register>HR_FW_VERSION_EXT_MOD_4</Register><Register>HR_ID_EXT_MOD_5</Register><Register>HR_FW_VERSION_EXT_MOD_5</Register><Register>HR_ID_EXT_MOD_6</Register><Register>HR_FW_VERSION_EXT_MOD_6</Register><Register>HR_ID_EXT_MOD_7</Register><Register>HR_FW_VERSION_EXT_MOD_7</Register><Register>HR_ID_EXT_MOD_8</Register><Register>HR_FW_VERSION_EXT_MOD_8</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><AfterModules>1</AfterModules><HideMnemonic>true</HideMnemonic><Description>Identification and password</Description><ExpandedName>Device information</ExpandedName><UniqueIdentifier>SCR_INFO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_SERIAL</Register><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_HW_VERSION</Register><Register>HR_HTYP</Register><Register>HR_PASSWORD</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Monitoring>
    <RefreshInterval>500</RefreshInterval>
    <RegisterDecimalPlaces></RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><Register>HR_MODULE_COUNT</Register><Register>HR_ERROR</Register></Registers></DiagnosticInfo>
    <Chart><Registers><Register>HR_CH0_VALUE</Register><Register>HR_CH1_VALUE</Register></Registers><Units><Unit>%</Unit><Unit>%</Unit></Units></Chart>
    <ListStatus><Lamp><Name>Running</Name><Representation>1</Representation><LedColor>1</LedColor><Registers><Register>HR_RUN_LED</Register></Registers></Lamp><Lamp><Name>Local outputs</Name><Representation>2</Representation><LedColor>1</LedColor><Registers><Register>HR_DO_STATUS</Register></Registers></Lamp></ListStatus>
    <ListAdvancedStatus><Lamp><Name>Error</Name><Representation>2</Representation><LedColor>0</LedColor><Registers><Register>HR_ERROR</Register></Registers></Lamp></ListAdvancedStatus>
  </Monitoring>
  <PAS></PAS>
  <DiagInfo>
    <Registers><Register>HR_MODULE_COUNT</Register><Register>HR_CH0_TYPE</Register><Register>HR_CH1_TYPE</Register><Register>HR_COMM_TIMEOUT</Register></Registers>
  </DiagInfo>
</Interface>
