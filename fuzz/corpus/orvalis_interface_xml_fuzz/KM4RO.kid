<?xml version="1.0" encoding="UTF-8"?>
<Interface version="1">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>303</DeviceIdentifier><DeviceFirmwareVersion>100</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Module summary</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Karvo KM4RO 4 Relay Outputs</Description><ExpandedName>KM4RO</ExpandedName><UniqueIdentifier>SCR_KM4RO_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DO1_FUNC</Register><Register>HR_DO1_SAFE</Register><Register>HR_DO2_FUNC</Register><Register>HR_DO2_SAFE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module state</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Identification and live values</Description><ExpandedName>KM4RO status</ExpandedName><UniqueIdentifier>SCR_KM4RO_STATUS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_STATUS</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module channels</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Settings of every channel</Description><ExpandedName>KM4RO channels</ExpandedName><UniqueIdentifier>SCR_KM4RO_CHANNELS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DO1_FUNC</Register><Register>HR_DO1_SAFE</Register><Register>HR_DO2_FUNC</Register><Register>HR_DO2_SAFE</Register><Register>HR_DO3_FUNC</Register><Register>HR_DO3_SAFE</Register><Register>HR_DO4_FUNC</Register><Register>HR_DO4_SAFE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
</Interface>
