<?xml version="1.0" encoding="UTF-8"?>
<Interface version="1">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>302</DeviceIdentifier><DeviceFirmwareVersion>110</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Module summary</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Karvo KM4AI 4 Analog Inputs</Description><ExpandedName>KM4AI</ExpandedName><UniqueIdentifier>SCR_KM4AI_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI1_TYPE</Register><Register>HR_AI1_LOW</Register><Register>HR_AI1_HIGH</Register><Register>HR_AI2_TYPE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module state</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Identification and live values</Description><ExpandedName>KM4AI status</ExpandedName><UniqueIdentifier>SCR_KM4AI_STATUS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_STATUS</Register><Register>HR_AI1_VALUE</Register><Register>HR_AI2_VALUE</Register><Register>HR_AI3_VALUE</Register><Register>HR_AI4_VALUE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module channels</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Settings of every channel</Description><ExpandedName>KM4AI channels</ExpandedName><UniqueIdentifier>SCR_KM4AI_CHANNELS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI1_TYPE</Register><Register>HR_AI1_LOW</Register><Register>HR_AI1_HIGH</Register><Register>HR_AI2_TYPE</Register><Register>HR_AI2_LOW</Register><Register>HR_AI2_HIGH</Register><Register>HR_AI3_TYPE</Register><Register>HR_AI3_LOW</Register><Register>HR_AI3_HIGH</Register><Register>HR_AI4_TYPE</Register><Register>HR_AI4_LOW</Register><Register>HR_AI4_HIGH</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
</Interface>
