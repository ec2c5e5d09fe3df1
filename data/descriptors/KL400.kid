<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>400</DeviceIdentifier><DeviceFirmwareVersion>120</DeviceFirmwareVersion><DeviceHardwareVersion>120</DeviceHardwareVersion><DeviceVersion>1</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>What is logged and how often</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Logging interval, memory and start</Description><ExpandedName>Basic configuration</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_LOG_INTERVAL</Register><Register>HR_LOG_MODE</Register><Register>HR_LOG_START</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Channels, logging and communication</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Type, range, offset and alarms of channel 1</Description><ExpandedName>Channel 1</ExpandedName><UniqueIdentifier>SCR_CHANNEL1</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI_TYPE_CH1</Register><Register>HR_AI_LOW_CH1</Register><Register>HR_AI_HIGH_CH1</Register><Register>HR_AI_OFFSET_CH1</Register><Register>HR_AI_ALARM_LOW_CH1</Register><Register>HR_AI_ALARM_HIGH_CH1</Register><Register>HR_AI_LOGGED_CH1</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Type, range, offset and alarms of channel 2</Description><ExpandedName>Channel 2</ExpandedName><UniqueIdentifier>SCR_CHANNEL2</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI_TYPE_CH2</Register><Register>HR_AI_LOW_CH2</Register><Register>HR_AI_HIGH_CH2</Register><Register>HR_AI_OFFSET_CH2</Register><Register>HR_AI_ALARM_LOW_CH2</Register><Register>HR_AI_ALARM_HIGH_CH2</Register><Register>HR_AI_LOGGED_CH2</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Type, range, offset and alarms of channel 3</Description><ExpandedName>Channel 3</ExpandedName><UniqueIdentifier>SCR_CHANNEL3</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI_TYPE_CH3</Register><Register>HR_AI_LOW_CH3</Register><Register>HR_AI_HIGH_CH3</Register><Register>HR_AI_OFFSET_CH3</Register><Register>HR_AI_ALARM_LOW_CH3</Register><Register>HR_AI_ALARM_HIGH_CH3</Register><Register>HR_AI_LOGGED_CH3</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Type, range, offset and alarms of channel 4</Description><ExpandedName>Channel 4</ExpandedName><UniqueIdentifier>SCR_CHANNEL4</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI_TYPE_CH4</Register><Register>HR_AI_LOW_CH4</Register><Register>HR_AI_HIGH_CH4</Register><Register>HR_AI_OFFSET_CH4</Register><Register>HR_AI_ALARM_LOW_CH4</Register><Register>HR_AI_ALARM_HIGH_CH4</Register><Register>HR_AI_LOGGED_CH4</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Interval, start and memory</Description><ExpandedName>Logging</ExpandedName><UniqueIdentifier>SCR_LOGGING</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_LOG_INTERVAL</Register><Register>HR_LOG_MODE</Register><Register>HR_LOG_START</Register><Register>HR_START_YEAR</Register><Register>HR_START_MONTH</Register><Register>HR_START_DAY</Register><Register>HR_START_HOUR</Register><Register>HR_START_MINUTE</Register><Register>HR_DI_FUNC</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Configuration port</Description><ExpandedName>Communication</ExpandedName><UniqueIdentifier>SCR_COMM</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ADDR</Register><Register>HR_BAUD</Register><Register>HR_PARITY</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Memory and device data</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>State of the memory and clock</Description><ExpandedName>Memory</ExpandedName><UniqueIdentifier>SCR_MEMORY</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_LOG_STATE</Register><Register>HR_LOG_COUNT</Register><Register>HR_MEMORY_USED</Register><Register>HR_CLOCK_SYNC</Register><Register>HR_CLEAR_MEMORY</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><HideMnemonic>true</HideMnemonic><Description>Identification and password</Description><ExpandedName>Device information</ExpandedName><UniqueIdentifier>SCR_INFO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_SERIAL</Register><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_BATTERY</Register><Register>HR_PASSWORD</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Monitoring>
    <RefreshInterval>5000</RefreshInterval>
    <RegisterDecimalPlaces></RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><Register>HR_LOG_STATE</Register><Register>HR_LOG_COUNT</Register><Register>HR_BATTERY</Register></Registers></DiagnosticInfo>
    <Chart><Registers><Register>HR_AI_VALUE_CH1</Register><Register>HR_AI_VALUE_CH2</Register><Register>HR_AI_VALUE_CH3</Register><Register>HR_AI_VALUE_CH4</Register></Registers><Units><Unit>°C</Unit><Unit>°C</Unit><Unit>°C</Unit><Unit>°C</Unit></Units></Chart>
    <ListStatus><Lamp><Name>Channel 1 alarm</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_AI_ALARM_CH1</Register></Registers></Lamp><Lamp><Name>Channel 2 alarm</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_AI_ALARM_CH2</Register></Registers></Lamp><Lamp><Name>Channel 3 alarm</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_AI_ALARM_CH3</Register></Registers></Lamp><Lamp><Name>Channel 4 alarm</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_AI_ALARM_CH4</Register></Registers></Lamp></ListStatus>
    <ListAdvancedStatus><Lamp><Name>Logging</Name><Representation>0</Representation><LedColor>1</LedColor><Registers><Register>HR_LOG_STATE</Register><Register>HR_MEMORY_USED</Register></Registers></Lamp><Lamp><Name>Status</Name><Representation>2</Representation><LedColor>1</LedColor><Registers><Register>HR_STATUS</Register></Registers></Lamp></ListAdvancedStatus>
  </Monitoring>
  <PAS></PAS>
  <DiagInfo>
    <Registers><Register>HR_LOG_INTERVAL</Register><Register>HR_LOG_MODE</Register><Register>HR_AI_TYPE_CH1</Register><Register>HR_AI_TYPE_CH2</Register><Register>HR_AI_TYPE_CH3</Register><Register>HR_AI_TYPE_CH4</Register></Registers>
    <CheckTrueOrFalse><Check><Registers><Register>HR_AI_LOGGED_CH1</Register><Register>HR_AI_LOGGED_CH2</Register><Register>HR_AI_LOGGED_CH3</Register><Register>HR_AI_LOGGED_CH4</Register></Registers><Values><Value>1</Value></Values></Check></CheckTrueOrFalse>
  </DiagInfo>
</Interface>
